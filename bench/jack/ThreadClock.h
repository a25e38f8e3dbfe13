// What each thread of this process has run, read from /proc: the time on a
// CPU (schedstat, in nanoseconds) and the times it went to sleep of its own
// accord (voluntary_ctxt_switches: its wake-ups), by thread id and name.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace quorvel::bench {

struct ThreadTime {
  std::string name;
  double cpuNs = 0;
  long sleeps = 0;  // voluntary context switches
};

using ThreadTimes = std::map<pid_t, ThreadTime>;

inline std::string readLine(const std::string &path) {
  char text[256] = {};
  if (FILE *file = std::fopen(path.c_str(), "r")) {
    if (!std::fgets(text, sizeof text, file)) text[0] = '\0';
    std::fclose(file);
  }
  text[std::strcspn(text, "\n")] = '\0';
  return text;
}

inline long voluntarySwitches(const std::string &task) {
  long count = 0;
  if (FILE *file = std::fopen((task + "/status").c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, file))
      if (std::sscanf(line, "voluntary_ctxt_switches: %ld", &count) == 1) break;
    std::fclose(file);
  }
  return count;
}

inline ThreadTimes threadTimes() {
  ThreadTimes times;
  DIR *tasks = opendir("/proc/self/task");
  if (!tasks) return times;
  while (const dirent *entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    const std::string task = std::string("/proc/self/task/") + entry->d_name;
    ThreadTime time;
    time.name = readLine(task + "/comm");
    unsigned long long ns = 0;
    if (std::sscanf(readLine(task + "/schedstat").c_str(), "%llu", &ns) == 1)
      time.cpuNs = double(ns);
    time.sleeps = voluntarySwitches(task);
    times[pid_t(std::atoi(entry->d_name))] = time;
  }
  closedir(tasks);
  return times;
}

}  // namespace quorvel::bench
