#include "platform/event_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/file_io.h"
#include "platform/path_parts.h"

namespace pivex::platform {

EventFiles::EventFiles(std::string run_data_name, std::string lock_base)
    : run_data_name_(std::move(run_data_name)), lock_base_(std::move(lock_base)) {
  if (lock_base_.empty()) lock_base_ = run_data_name_;
}

std::string EventFiles::name(EventFile member) const {
  for (const EventFileRow& row : EVENT_FILE_TABLE) {
    if (row.member == member) {
      return (member == EventFile::lock ? lock_base_ : run_data_name_) + std::string(row.suffix);
    }
  }
  return run_data_name_;
}

std::vector<FileIdentity> EventFiles::identities(FileSystem& files) const {
  std::vector<FileIdentity> out;
  out.reserve(EVENT_FILE_TABLE.size());
  for (const EventFileRow& row : EVENT_FILE_TABLE) out.push_back(files.identify(name(row.member)));
  return out;
}

std::vector<FileIdentity> EventFiles::others(FileSystem& files, EventFile member) const {
  std::vector<FileIdentity> out;
  for (const EventFileRow& row : EVENT_FILE_TABLE) {
    if (row.member != member) out.push_back(files.identify(name(row.member)));
  }
  return out;
}

bool EventFiles::holds(FileSystem& files, const FileIdentity& file) const {
  if (!file.known) return false;
  for (const FileIdentity& id : identities(files)) {
    if (id.same_file(file)) return true;
  }
  return false;
}

bool EventFiles::names_member(FileSystem& files, const std::string& path) const {
  if (path.empty()) return false;
  if (holds(files, files.identify(path))) return true;
  // "./RUN_DATA", "sub/../RUN_DATA" and a link are the name resolved.
  const auto resolved = [&files](const std::string& p) {
    return std::filesystem::path(files.lock_name(p)).lexically_normal();
  };
  const std::filesystem::path target = resolved(path);
  // Each member's name is the run data file's (or the lock's) resolved, with
  // its suffix: two resolutions, not one for each member.
  const std::string data = resolved(run_data_name_).string();
  const std::string lock = lock_base_ == run_data_name_ ? data : resolved(lock_base_).string();
  for (const EventFileRow& row : EVENT_FILE_TABLE) {
    const std::string base = row.member == EventFile::lock ? lock : data;
    if (std::filesystem::path(base + std::string(row.suffix)).lexically_normal() == target) return true;
  }
  return false;
}

namespace {

// The run data files of a folder: RUN_DATA, and every name beside which a
// side file of an event lies ("X.intent" makes X one).
std::vector<std::string> events_in_folder(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str()); dir != nullptr) {
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
  }
  std::vector<std::string> events;
  const auto add = [&](const std::string& name) {
    if (std::find(events.begin(), events.end(), name) == events.end()) events.push_back(name);
  };
  // The name every event starts with, there or not.
  add("RUN_DATA");
  for (const std::string& name : names) {
    for (const EventFileRow& row : EVENT_FILE_TABLE) {
      if (row.suffix.empty() || name.size() <= row.suffix.size()) continue;
      if (name.compare(name.size() - row.suffix.size(), row.suffix.size(), row.suffix) == 0) {
        add(name.substr(0, name.size() - row.suffix.size()));
      }
    }
  }
  std::vector<std::string> paths;
  for (const std::string& name : events) paths.push_back(folder + "/" + name);
  return paths;
}

}  // namespace

// The folder a name lies in and the folder its link leads to, once each.
std::vector<std::string> folders_of(const std::string& path) {
  std::vector<std::string> folders = {folder_of(path)};
  std::string linked = folder_of(resolved_path(path));
  if (linked != folders.front()) folders.push_back(std::move(linked));
  return folders;
}

bool is_event_file(const std::string& destination, const std::vector<std::string>& events) {
  if (destination.empty()) return false;
  PosixFileSystem files;
  std::vector<std::string> all = events;
  for (const std::string& folder : folders_of(destination)) {
    for (std::string& name : events_in_folder(folder)) all.push_back(std::move(name));
  }
  // The destination as a file (links followed), as a name in its folder
  // (a link itself), and as a name resolved (not there yet).
  const FileIdentity followed = identity_of_path(destination);
  FileIdentity link_itself;
  struct stat st {};
  if (::lstat(destination.c_str(), &st) == 0) {
    link_itself.device = static_cast<std::uint64_t>(st.st_dev);
    link_itself.inode = static_cast<std::uint64_t>(st.st_ino);
    link_itself.known = true;
  }
  const std::filesystem::path target = std::filesystem::path(resolved_path(destination)).lexically_normal();
  for (const std::string& run_data : all) {
    const std::string data = resolved_path(run_data);
    const EventFiles event(run_data, data);
    for (const FileIdentity& id : event.identities(files)) {
      if (id.same_file(followed) || id.same_file(link_itself)) return true;
    }
    for (const EventFileRow& row : EVENT_FILE_TABLE) {
      if (std::filesystem::path(data + std::string(row.suffix)).lexically_normal() == target) return true;
    }
  }
  return false;
}

std::vector<FileIdentity> event_files_beside(const std::string& path) {
  std::vector<FileIdentity> out;
  if (path.empty()) return out;
  PosixFileSystem files;
  for (const std::string& folder : folders_of(path)) {
    for (const std::string& run_data : events_in_folder(folder)) {
      for (const FileIdentity& id : EventFiles(run_data, files.lock_name(run_data)).identities(files)) {
        if (id.known) out.push_back(id);
      }
    }
  }
  return out;
}

bool is_own_plain_file(int fd, const std::vector<FileIdentity>& others) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
  const FileIdentity mine = identity_of_descriptor(fd);
  return std::none_of(others.begin(), others.end(), [&](const FileIdentity& id) { return id.same_file(mine); });
}

}  // namespace pivex::platform
