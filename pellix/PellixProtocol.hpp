#pragma once

// What the application shares with pellix: the sidecar line protocol and the
// text generation prompt.

#include "pellix/protocol/GenerationPrompt.hpp"
#include "pellix/protocol/SidecarProtocol.hpp"
