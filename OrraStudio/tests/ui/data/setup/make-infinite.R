# Writes infinite-r.csv: 30 rows of three measures with R's Inf, -Inf and NA,
# and prints the Data Quality reference on finite values (is.finite).
set.seed(108)
d <- data.frame(id = 1:30,
                x = round(rnorm(30, 50, 10), 2),
                y = round(rnorm(30, 3, 1), 3),
                z = round(runif(30, 0, 100), 1))
d$x[4] <- Inf
d$y[11] <- -Inf
d$z[20] <- Inf
d$x[20] <- NA
d$y[7] <- NA
write.csv(d, "infinite-r.csv", row.names = FALSE)
vars <- c("x", "y", "z")
m <- as.matrix(d[vars])
finite <- m
finite[!is.finite(finite)] <- NA
cat("rows", nrow(m), "\n")
cat("missing cells", sum(is.na(m)), sprintf("%.1f%%", 100 * sum(is.na(m)) / length(m)), "\n")
cat("infinite cells", sum(is.infinite(m)), "\n")
cat("complete cases of finite values", sum(complete.cases(finite)),
    sprintf("%.1f%%", 100 * sum(complete.cases(finite)) / nrow(m)), "\n")
cat("complete but for infinite values", sum(complete.cases(m)) - sum(complete.cases(finite)), "\n")
cat("patterns", nrow(unique(is.na(m))), "\n")
print(colSums(is.na(m)))
print(colSums(is.infinite(m)))
