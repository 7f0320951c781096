// The PNG writer of a build without libpng (WebAssembly: the page writes
// its PNG from the canvas instead).
#include "platform/display/png_writer.h"

bool write_screen_png(FILE*, const ScreenImage*, int, int, std::string* error) {
    *error = "this build writes no PNG (built without libpng)";
    return false;
}
