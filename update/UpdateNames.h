#pragma once

// The names of the update's files and folders, shared by the program, the updater and zqtool.

// The version-information folder inside the update folder.
inline constexpr char VersionFolderName[] = "ZQVersions";
// The folder of the throttle markers inside the version-information folder.
inline constexpr char StatusFolderName[] = "Status";
// The updater's file name; it lies in the program's folder.
inline constexpr char UpdaterFileName[] = "ZQUpdater";
// Where the updater keeps the replaced program, inside the program's folder.
inline constexpr char BackupFolderName[] = "Backups";
// The updater's log in the update folder.
inline constexpr char UpdaterLogName[] = "ZQUpdater.log";
