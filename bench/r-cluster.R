# Times R's kmeans (Lloyd) on 1,000,000 x 10 with k = 8 and hclust(dist(x))
# on 5,000 x 10, the shapes of cluster_bench (eight shifted normal clouds).
# The k-means starts are eight rows, one per cloud, as k-means++ tends to pick.
# Run: Rscript bench/r-cluster.R
set.seed(20261213)
cloud <- function(n) {
  x <- matrix(rnorm(n * 10), n, 10)
  shift <- outer(((seq_len(n) - 1) %% 8), (0:9) %% 3)
  x + shift
}
x <- cloud(1e6)
times <- replicate(3, system.time(fit <<- kmeans(x, centers = x[1:8, ], iter.max = 100, algorithm = "Lloyd"))[["elapsed"]])
cat(sprintf("kmeans Lloyd 1e6 x 10, k = 8: %.2f s (min of 3), %d iterations\n", min(times), fit$iter))
y <- cloud(5000)
for (method in c("ward.D2", "complete", "average", "single")) {
  times <- replicate(3, system.time(hclust(dist(y), method = method))[["elapsed"]])
  cat(sprintf("hclust(dist(x)) 5000 x 10, %s: %.2f s (min of 3)\n", method, min(times)))
}
