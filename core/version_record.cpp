/*
 * Builds this build's version block from the four numbers the build defines and stores it as a
 * constant that the program file always carries. The block follows the Windows VS_VERSIONINFO
 * layout, so the same reader handles this file and a Windows program's version resource.
 */
#include "core/version_record.h"

// The four numbers come from the CMake project version.
#if !defined(ORDILUX_VERSION_MAJOR) || !defined(ORDILUX_VERSION_MINOR) || !defined(ORDILUX_VERSION_PATCH) || \
    !defined(ORDILUX_VERSION_TWEAK)
#error "ORDILUX_VERSION_* must be defined by the build"
#endif

namespace {
// Major in the high 16 bits, minor in the low 16: version 2.5 gives 0x00020005.
constexpr std::uint32_t kVersionMS = (std::uint32_t(ORDILUX_VERSION_MAJOR) << 16) | ORDILUX_VERSION_MINOR;
// Patch and tweak packed the same way: x.x.3.7 gives 0x00030007.
constexpr std::uint32_t kVersionLS = (std::uint32_t(ORDILUX_VERSION_PATCH) << 16) | ORDILUX_VERSION_TWEAK;
} // namespace

// The fields follow VersionBlock in order. The file version and the product version are the same
// pair. gnu::used keeps the constant emitted even though no code refers to it.
[[gnu::used]] const ordilux::version::VersionBlock ordilux_file_version = {
    sizeof(ordilux::version::VersionBlock),
    sizeof(ordilux::version::FixedFileInfo),
    0,
    u"VS_VERSION_INFO",
    0,
    {
        ordilux::version::kSignature,
        ordilux::version::kStructVersion,
        kVersionMS,
        kVersionLS,
        kVersionMS,
        kVersionLS,
        0x3F, // every flag defined
        0,    // a release build
        0x4,  // VOS__WINDOWS32
        0x1,  // VFT_APP
        0,
        0,
        0,
    },
};
