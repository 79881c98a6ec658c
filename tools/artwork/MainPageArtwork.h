// The main page's picture: maker logo, title, the link to the advanced page and the FOCUS and COLOR panels.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
juce::Image drawMainPage();
}
