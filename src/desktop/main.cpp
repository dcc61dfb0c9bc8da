/*
 * Hands the arguments to run, whose result becomes the exit status.
 */
#include "desktop/startup.h"

int main(int argc, char **argv) { return tsl::desktop::run(argc, argv); }
