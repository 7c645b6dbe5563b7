#pragma once

// The maker's fixed addresses, in one place.
namespace Tarnwick::Core::MakerInfo {

inline constexpr const char *HelpBaseAddress = "https://www.tarnwick.com/help/";
inline constexpr const char *SupportAddress = "support@tarnwick.com";
inline constexpr const char *FolderWord = "Tarnwick";
inline constexpr const char *UpdateManifestAddress = "https://www.tarnwick.com/version.json";
inline constexpr const char *DownloadPage = "https://www.tarnwick.com/downloads/keyvault/";

} // namespace Tarnwick::Core::MakerInfo
