// How mosdec ends. The open statuses are mosview's (the DOS codes of
// platform/dos_file.h), and so are the refusal of a malformed file and the
// write fault.
#pragma once

inline constexpr int MOSDEC_STATUS_EXACT = 0;  // the description gives the very bytes of the file
inline constexpr int MOSDEC_STATUS_USAGE = 1;  // a bad command line
inline constexpr int MOSDEC_STATUS_OUT_OF_MEMORY = 8;  // DOS "insufficient memory"; a pipe past 64 MiB too
inline constexpr int MOSDEC_STATUS_BAD_PROGRAM = 11;  // DOS "invalid format": the viewer refuses the file
inline constexpr int MOSDEC_STATUS_NOT_EXACT = 13;  // DOS "invalid data": no description gives these bytes
inline constexpr int MOSDEC_STATUS_WRITE_FAULT = 29;  // DOS "write fault": the description could not be written
