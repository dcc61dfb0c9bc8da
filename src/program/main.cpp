/*
 * Hands the process's arguments to the start-up and returns its exit code.
 */
#include "program/startup.h"

int main(int argc, char **argv) { return tsl::program::run(argc, argv); }
