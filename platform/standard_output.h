// A program's report on standard output is part of what it does: when it
// cannot be written (a full disk, a closed pipe's reader gone), the program
// says so and ends with a failure status, as it does for any other output.
#pragma once

// Flushes standard output. Gives `status` when everything written to it got
// there; otherwise says "PROGRAM: cannot write standard output: REASON" on
// standard error and gives `failure_status`.
int standard_output_status(const char* program, int status, int failure_status);
