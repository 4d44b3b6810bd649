#pragma once

// The view kit: colour tokens, appearance, components, symbols, and the
// screens built only from them. Number text lives in VantrelFormat.

#include "VantrelUI/format/OrraStatFormat.hpp"
#include "VantrelUI/icons/SymbolImage.hpp"
#include "VantrelUI/kit/Appearance.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioColor.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"
#include "VantrelUI/screens/OrraEULAAcceptanceView.hpp"
