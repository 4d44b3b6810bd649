# Fixtures for ClusterAnalysisTests.cpp: R 4.2, base stats only.
# Run: Rscript cluster_data_reference.R > cluster_data_reference.inc
num <- function(v) paste(sprintf("%.17g", v), collapse = ", ")
rows <- function(name, m) cat(sprintf("const std::vector<std::vector<double>> %s = {\n%s};\n", name,
                                     paste(apply(m, 1, function(r) sprintf("    {%s},\n", num(r))), collapse = "")))
set.seed(4242)
blobs <- rbind(cbind(rnorm(30, 0, 0.8), rnorm(30, 0, 0.8)),
               cbind(rnorm(30, 4, 0.8), rnorm(30, 1, 0.8)),
               cbind(rnorm(30, 1, 0.8), rnorm(30, 5, 0.8)))
cat("// three blobs of 30 rows, rnorm with set.seed(4242)\n")
rows("kBlobs", blobs)
cat("// iris[, 1:4]\n")
rows("kIris", as.matrix(iris[, 1:4]))
tree <- matrix(round(rnorm(30 * 3), 4), 30, 3)
cat("// 30 rows x 3, rounded rnorm (no tied distances)\n")
rows("kTreeRows", tree)
