// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
