// Split images, as cartridge copiers write them: Name.1, Name.2, ... or
// SFNameA.078, SFNameB.078, ... The further parts are appended behind the
// first part in the ImageBuffer and the whole is saved as Name.smd.
#pragma once

#include <cstddef>

#include "core/image_buffer.h"

/// Joins the further parts of the set whose first part (`size` bytes) is at
/// the start of `buffer`. Returns the joined size, or `size` when the
/// name fits neither scheme or no further part exists. The joined image
/// never runs past the buffer's allocated room: a set that would is cut
/// short there (it could not be an accepted image anyway).
std::size_t joinMultipart(ImageBuffer& buffer, const char* name, std::size_t size);
