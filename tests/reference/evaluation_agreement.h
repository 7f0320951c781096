// The viewer's evaluation of its scene program set against the reference's
// plain one at the same point and from the same material slots: the check
// that the interpreter's fused steps and register-held stacks behave as the
// instructions they stand for.
#pragma once

#include <string>

#include "tests/reference/reference_renderer.h"
#include "viewer/interpreter.h"

// Evaluates at `point` with both, the reference starting from the viewer's
// material slots; afterwards the viewer's state holds its own result, and
// so does *viewer_result when given. Gives "" when the distance bits, the
// material and all five material slots agree, else what differs.
std::string evaluation_mismatch(EvalState* state, mosref::RefViewer* reference, Vec3 point,
                                DistanceEntry* viewer_result = nullptr);
