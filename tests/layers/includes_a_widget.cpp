// Compiled against a library that must reach no widgets, this file must fail to build: the
// header every window takes its buttons from needs Qt Widgets' headers, which such a library
// does not give.
#include "widgets/named_controls.h"
