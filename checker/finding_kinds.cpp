/*
 * Finds a kind's row by using the enumerator's value as the index, which works only while row i
 * describes kind i, as checked at compile time.
 */
#include "checker/finding_kinds.h"

#include <cstddef>
#include <iterator>

namespace {

constexpr bool listed_in_order() {
    for (size_t i = 0; i < std::size(FINDING_KINDS); ++i)
        if (static_cast<size_t>(FINDING_KINDS[i].kind) != i) return false;
    return true;
}
static_assert(listed_in_order(), "FINDING_KINDS holds each kind once, in the order of the enumeration");

}  // namespace

const FindingKindInfo& finding_kind_info(FindingKind kind) { return FINDING_KINDS[static_cast<size_t>(kind)]; }
