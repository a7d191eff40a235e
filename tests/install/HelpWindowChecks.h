// Checks of a program's help as the help window shows it: the page of a
// context, its length, and every link on it followed in the window.
#pragma once

#include <QString>

#include <gtest/gtest.h>

namespace velmora::installtest {

// Shows `context` of `program` ("lorvex", "keyloom") in the help window:
// the page's title is the source page's, it holds at least `minWords`
// words, and each link to another help page opens a page with a title.
::testing::AssertionResult ContextPageWorks(const QString& program, int context, int minWords);

} // namespace velmora::installtest
