# Reference values for ClusterAnalysisTests.cpp: R 4.2, base stats only.
# The data are those of cluster_data_reference.R. The k-means starts are the
# rows (1-based) the engine's k-means++ picks (the test checks that it does).
# Run: Rscript cluster_reference.R > cluster_reference.inc
num <- function(v) paste(sprintf("%.17g", v), collapse = ", ")
set.seed(4242)
blobs <- rbind(cbind(rnorm(30, 0, 0.8), rnorm(30, 0, 0.8)),
               cbind(rnorm(30, 4, 0.8), rnorm(30, 1, 0.8)),
               cbind(rnorm(30, 1, 0.8), rnorm(30, 5, 0.8)))
x <- as.matrix(iris[, 1:4])
tree <- matrix(round(rnorm(30 * 3), 4), 30, 3)

cat("struct KMeansReference { const char* name; std::vector<std::int64_t> starts; std::int64_t k, iterMax; bool standardize;\n")
cat("    std::uint64_t seed; std::vector<std::int64_t> cluster; std::vector<double> centers, withinss; std::int64_t iter; };\n")
cat("// kmeans(x, centers = x[starts, ], iter.max = M, algorithm = \"Lloyd\"); cluster - 1, centers row-major\n")
cat("const std::vector<KMeansReference> kKMeansReference = {\n")
run <- function(name, data, starts, iterMax, standardize, seed) {
  fit <- kmeans(data, centers = data[starts, , drop = FALSE], iter.max = iterMax, algorithm = "Lloyd")
  cat(sprintf("    {\"%s\", {%s}, %d, %d, %s, %d, {%s}, {%s}, {%s}, %d},\n", name, paste(starts - 1, collapse = ", "),
              length(starts), iterMax, if (standardize) "true" else "false", seed, paste(fit$cluster - 1, collapse = ", "),
              num(t(fit$centers)), num(fit$withinss), fit$iter))
}
run("blobs", blobs, c(4, 46, 79), 100, FALSE, 11)
run("iris", x, c(69, 49, 79), 100, FALSE, 5)
run("iris standardized", scale(x), c(69, 87, 15, 9), 100, TRUE, 5)
run("iris two passes", x, c(69, 49, 79), 2, FALSE, 5)
cat("};\n")

cat("struct HierarchicalReference { const char* method; std::vector<std::int64_t> mergeA, mergeB; std::vector<double> heights;\n")
cat("    std::vector<std::int64_t> cut3, cut7; };\n")
cat("// hclust(dist(tree), method); merges as ids (case i-1, step j -> 30 + j - 1), smaller first; cutree(h, k) - 1\n")
cat("const std::vector<HierarchicalReference> kHierarchicalReference = {\n")
for (method in c("ward.D2", "complete", "average", "single")) {
  h <- hclust(dist(tree), method = method)
  ids <- ifelse(h$merge < 0, -h$merge - 1, 30 + h$merge - 1)
  a <- pmin(ids[, 1], ids[, 2]); b <- pmax(ids[, 1], ids[, 2])
  cat(sprintf("    {\"%s\", {%s}, {%s}, {%s}, {%s}, {%s}},\n", method, paste(a, collapse = ", "), paste(b, collapse = ", "),
              num(h$height), paste(cutree(h, 3) - 1, collapse = ", "), paste(cutree(h, 7) - 1, collapse = ", ")))
}
cat("};\n")
