#pragma once
// The file version carried inside the program file itself, in the layout of a Windows
// VS_FIXEDFILEINFO block: versionText() finds it by scanning the file for the signature.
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

inline constexpr std::uint32_t kSignature = 0xFEEF04BD;
inline constexpr std::uint32_t kStructVersion = 0x00010000;

} // namespace ordilux::version

// The record of this build. The linker is told to keep it in every program that links the core
// library, so that the program file always carries its own version.
extern "C" const ordilux::version::FixedFileInfo ordilux_file_version;
