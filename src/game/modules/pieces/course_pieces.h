// The course pieces built in code: every plain piece of track under `Module/` (platforms,
// turns, ramps and jumps, rails and beams, half-pipes) and the animated trap pieces whose names
// begin with "arm". Each piece is a scene of wooden track with static collision; chainable ones
// carry the markers "Entry" and "Exit", whose +z points along the direction of travel and +y up,
// with the track's top at y = 0 at the Entry. Bent pieces also carry their centre line (meta
// "centre_line", points from Entry to Exit in the piece's frame), so a course's route can follow
// the track round a bend instead of cutting across it.
#pragma once

#include <vector>

#include "game/modules/module_description.h"

namespace velmora {

std::vector<CoursePieceDescription> course_pieces();
// The trap pieces alone, each a deck with one moving part.
std::vector<CoursePieceDescription> trap_pieces();

}  // namespace velmora
