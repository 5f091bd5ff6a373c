// Icons whose pictures are made when they are first drawn or measured: a window can hand icons to
// its actions at once without paying for pictures of menus and windows that are not shown yet.
#pragma once

#include <functional>

#include <QIcon>

namespace vc {

// An icon that calls build once, when first asked for a picture, a size or whether it is null,
// and answers as the built icon after; copies of the icon share the one built. With neverNull the
// caller promises a picture, so the question whether the icon is null (a tool button asks it for
// its size) is answered without building.
QIcon DeferredIcon(std::function<QIcon()> build, bool neverNull = false);

}  // namespace vc
