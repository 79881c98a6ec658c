// The advanced page's picture: the link back to the dashboard and the five detail panels.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
juce::Image drawAdvancedPage();
}
