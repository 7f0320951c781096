// Placeholder until the compiler lands.
#include <cstdio>
int main() { std::puts("Usage: MOSSEL <input FN> <output FN>"); return 1; }
