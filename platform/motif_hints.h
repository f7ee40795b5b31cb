// The window manager's Motif hints (the _MOTIF_WM_HINTS property): which
// parts of the title bar a window has and what the reader may do with it,
// beyond what GTK 4 says ("decorated or not"). Display-free: the window
// frame writes them, the tests read them back.
#pragma once

namespace onebook::platform {

// The property's layout: flags, functions, decorations, input mode,
// status, as five 32-bit items (longs to Xlib). The flags say which of the
// next items hold.
enum MotifHintItem : unsigned long { kMotifFlags = 0, kMotifFunctions = 1, kMotifDecorations = 2 };
inline constexpr unsigned long kMotifHintItems = 5;
enum MotifFlag : unsigned long {
  kMotifHasFunctions = 1ul << 0,
  kMotifHasDecorations = 1ul << 1,
};

enum MotifDecoration : unsigned long {
  kDecorBorder = 1ul << 1,
  kDecorResizeHandle = 1ul << 2,
  kDecorTitle = 1ul << 3,
  kDecorMenu = 1ul << 4,
  kDecorMinimise = 1ul << 5,
  kDecorMaximise = 1ul << 6,
};
enum MotifFunction : unsigned long {
  kFunctionResize = 1ul << 1,
  kFunctionMove = 1ul << 2,
  kFunctionMinimise = 1ul << 3,
  kFunctionMaximise = 1ul << 4,
  kFunctionClose = 1ul << 5,
};

}  // namespace onebook::platform
