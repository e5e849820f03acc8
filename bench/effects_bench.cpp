// Benchmarks of the finishing effects on a full-size still.
