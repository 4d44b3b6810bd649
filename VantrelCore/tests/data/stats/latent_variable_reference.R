# Reference values for LatentVariableSupportTests.cpp: R 4.2, base stats only.
# Run: Rscript latent_variable_reference.R > latent_variable_reference.inc
num <- function(v) paste(sprintf("%.17g", v), collapse = ", ")

# Five items, twelve rows, NA in four rows (eight complete).
d <- data.frame(
  i1 = c(4, 3, 5, NA, 2, 4, 3, 5, 1, 4, 2, 3),
  i2 = c(3.5, 2, 4.5, 3, NA, 4, 2.5, 5, 1.5, 3, 2, 3.5),
  i3 = c(10, 12, 9, 11, 14, NA, 13, 8, 15, 10, 12, 11),
  i4 = c(0.21, 0.35, 0.18, 0.4, 0.33, 0.27, 0.3, 0.12, NA, 0.25, 0.38, 0.29),
  i5 = c(1e6 + 1, 1e6 + 3, 1e6 + 2, 1e6 + 5, 1e6 + 4, 1e6, 1e6 + 2, 1e6 + 1, 1e6 + 6, 1e6 + 3, 1e6 + 5, 1e6 + 2)
)
complete <- na.omit(d)
z <- scale(complete)
r <- cor(complete)
cat("// scale(na.omit(d)), row by row\n")
cat(sprintf("const std::vector<double> kLatentZ = {%s};\n", num(t(z))))
cat("// cor(na.omit(d)), row-major\n")
cat(sprintf("const std::vector<double> kLatentCorrelation = {%s};\n", num(t(r))))
cat(sprintf("// rows kept: %s\n", paste(rownames(complete), collapse = ", ")))
cat(sprintf("const double kPearsonXY = %s; // cor(1:4, c(2, 4, 6, 9))\n", num(cor(1:4, c(2, 4, 6, 9)))))
