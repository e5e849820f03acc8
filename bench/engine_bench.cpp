// Benchmarks of the cluster engine: generation, rotation and drawing.
