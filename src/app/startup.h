// Engine start-up and shutdown: builds every process-wide table in dependency order and
// starts the thread pool. Called by the program's entry and by the tests' environment.
#pragma once

// Builds the tables and starts the pool; runs once per process (later calls do nothing).
void start_engine();
// Stops and joins every pool thread.
void stop_engine();
