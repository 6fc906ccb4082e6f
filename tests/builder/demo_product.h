// Where the builder tests find the demo product: its manifest in the source
// tree, its program in the stub flavour's build tree.
#ifndef PINEMARSH_TESTS_DEMO_PRODUCT_H
#define PINEMARSH_TESTS_DEMO_PRODUCT_H

#include <string>

inline const std::string DEMO_MANIFEST = std::string(PINEMARSH_DEMO_DIR) + "/tidewright.toml";
// mksetup build's option that finds the built program.
inline const std::string DEMO_SEARCH = std::string(" --search ") + PINEMARSH_DEMO_BUILD_DIR;

#endif
