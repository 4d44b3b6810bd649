#pragma once

// The view kit: colour tokens, appearance, components and symbols. Number
// text lives in VantrelFormat.

#include "VantrelUI/icons/SymbolImage.hpp"
#include "VantrelUI/kit/Appearance.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioColor.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"
