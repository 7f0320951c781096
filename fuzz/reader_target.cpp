// The scene text reader's routines on their own: the last bytes of the
// input choose a run of calls, the rest is the text they read. Each call
// is checked against what the text holds at the position where it starts.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/console.h"
#include "compiler/input.h"
#include "compiler/reader.h"
#include "fuzz/fuzz_check.h"

namespace {

bool is_blank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_number_char(int c) { return (c >= '0' && c <= '9') || c == '.'; }

// The position of the first byte from `at` that is not a blank, or the size.
size_t skip_blanks(const InputStream& in, size_t at) {
    while (at < in.bytes.size() && is_blank(in.bytes[at])) ++at;
    return at;
}

void check_next_token_char(InputStream& in) {
    size_t at = skip_blanks(in, in.position);
    int c = next_token_char(in);
    if (at == in.bytes.size()) {
        FUZZ_CHECK(c == -1 && stream_at_end(in), "%d at the end", c);
    } else {
        FUZZ_CHECK(c == in.bytes[at] && in.position == at + 1, "%d at %zu, now at %zu", c, at, in.position);
    }
}

void check_read_key(InputStream& in) {
    size_t at = skip_blanks(in, in.position);
    OwnedText key = read_key(in);
    const auto& b = in.bytes;
    if (at == b.size()) {
        FUZZ_CHECK(!key && stream_at_end(in), "a key from blanks");
        return;
    }
    if (b[at] != '"') {
        FUZZ_CHECK(!key && !stream_at_end(in) && in.position == at, "no key, position %zu for %zu", in.position, at);
        return;
    }
    size_t close = at + 1;
    while (close < b.size() && b[close] != '"') ++close;
    if (close == b.size()) {
        FUZZ_CHECK(!key && stream_at_end(in), "a key without its closing quote");
        return;
    }
    FUZZ_CHECK(key != nullptr, "no key for a quoted one at %zu", at);
    size_t length = close - at - 1;
    // The key may hold NUL bytes; the bytes up to the closing quote are kept.
    FUZZ_CHECK(std::memcmp(key.get(), &b[at + 1], length) == 0 && key.get()[length] == '\0', "key bytes");
    FUZZ_CHECK(in.position == close + 1, "after the key at %zu, not %zu", in.position, close + 1);
}

// The end of a number read from `at`: blanks, an optional minus sign, then
// digits and points.
size_t number_end(const InputStream& in, size_t at) {
    size_t p = skip_blanks(in, at);
    if (p < in.bytes.size() && in.bytes[p] == '-') ++p;
    while (p < in.bytes.size() && is_number_char(in.bytes[p])) ++p;
    return p;
}

void check_read_number(InputStream& in) {
    size_t end = number_end(in, in.position);
    float f = read_number(in);
    FUZZ_CHECK(in.position == end, "number ends at %zu, not %zu", in.position, end);
    FUZZ_CHECK(!std::isnan(f), "a NaN from digits");
}

void check_skip_value(InputStream& in) {
    size_t at = skip_blanks(in, in.position);
    skip_value(in);
    if (at < in.bytes.size()) FUZZ_CHECK(in.position > at, "skipped nothing at %zu", at);
    FUZZ_CHECK(in.position <= in.bytes.size(), "past the end");
}

// Ends abnormally or returns; either way the position stays in the text.
template <typename Call>
bool may_end(InputStream& in, Call call, int* status) {
    try {
        call();
    } catch (const CompileEnded& end) {
        *status = end.status;
        return false;
    }
    FUZZ_CHECK(in.position <= in.bytes.size(), "past the end");
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    std::vector<uint8_t> calls = provider.ConsumeBytes<uint8_t>(provider.ConsumeIntegralInRange<size_t>(0, 24));
    std::vector<uint8_t> text = provider.ConsumeRemainingBytes<uint8_t>();
    InputStream in = stream_from_text(text.data(), text.size());
    for (uint8_t call : calls) {
        int status = 0;
        size_t at = skip_blanks(in, in.position);
        switch (call % 8) {
        case 0: check_next_token_char(in); break;
        case 1: check_read_key(in); break;
        case 2: check_read_number(in); break;
        case 3: check_skip_value(in); break;
        case 4: {
            Vec3 v;
            bool list = at < in.bytes.size() && in.bytes[at] == '(';
            if (!may_end(in, [&] { read_value(in, v); }, &status)) {
                FUZZ_CHECK(list && status == MOSSEL_STATUS_ABNORMAL_END, "read_value ended with %d", status);
                return 0;
            }
            if (!list) FUZZ_CHECK(v.y == 0 && v.z == 0, "a single number fills y or z");
            break;
        }
        case 5: {
            int c = "{}(\"x"[call / 8 % 5];
            bool there = at < in.bytes.size() && in.bytes[at] == c;
            if (!may_end(in, [&] { expect_char(in, c); }, &status)) {
                FUZZ_CHECK(!there && status == MOSSEL_STATUS_ABNORMAL_END, "expect_char ended with %d", status);
                return 0;
            }
            FUZZ_CHECK(there && in.position == at + 1, "expect_char took %zu", in.position);
            break;
        }
        case 6:
            // Steps back over what was just read, as the reader itself does.
            if (in.position > 0 && !stream_at_end(in)) unread_char(in);
            break;
        case 7: stream_rewind(in); break;
        }
    }
    return 0;
}
