#pragma once
// The file version carried inside the program file itself, laid out as the version block of a
// Windows program (VS_VERSIONINFO: a small header, the UTF-16 key "VS_VERSION_INFO", then the
// VS_FIXEDFILEINFO value). versionText() finds the key followed by the value's signature, so it
// reads Ordilux's own file as well as a Windows program's version resource.
#include <cstddef>
#include <cstdint>

namespace ordilux::version {

struct FixedFileInfo
{
    std::uint32_t signature;     // kSignature
    std::uint32_t structVersion; // kStructVersion
    std::uint32_t fileVersionMS; // major << 16 | minor
    std::uint32_t fileVersionLS; // release << 16 | build
    std::uint32_t productVersionMS;
    std::uint32_t productVersionLS;
    std::uint32_t fileFlagsMask;
    std::uint32_t fileFlags;
    std::uint32_t fileOS;
    std::uint32_t fileType;
    std::uint32_t fileSubtype;
    std::uint32_t fileDateMS;
    std::uint32_t fileDateLS;
};

struct VersionBlock
{
    std::uint16_t length;      // the whole block
    std::uint16_t valueLength; // sizeof(FixedFileInfo)
    std::uint16_t type;        // 0: binary value
    char16_t key[16];          // u"VS_VERSION_INFO"
    std::uint16_t padding;     // the value starts on a 32-bit boundary
    FixedFileInfo value;
};
static_assert(offsetof(VersionBlock, value) == 40);
static_assert(sizeof(FixedFileInfo) == 52);

inline constexpr std::uint32_t kSignature = 0xFEEF04BD;
inline constexpr std::uint32_t kStructVersion = 0x00010000;
inline constexpr char kKey[] = "VS_VERSION_INFO"; // stored as UTF-16 in the block

} // namespace ordilux::version

// The block of this build. The linker is told to keep it in every program that links the core
// library, so that the program file always carries its own version.
extern "C" const ordilux::version::VersionBlock ordilux_file_version;
