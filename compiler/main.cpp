/*
 * Hands the command line to run_mossel and returns its status.
 */
#include "compiler/driver.h"

int main(int argc, char** argv) { return run_mossel(argc, argv); }
