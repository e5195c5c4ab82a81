// Writing behind: bytes handed to a file are copied into a ring and written out by a thread of
// their own, so that the writer goes on while the kernel fills the page cache. This is what the
// cache of a system with lazy writing does for its callers; here it lets a job's blocks reach
// the printer while their copy goes to the spool file. A block that lies in a file is not
// copied at all here: the thread copies it from that file, in the kernel where it can.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

// One caller queues at a time (the handle's user); the thread is the only writer of fd.
class WriteBehind {
 public:
  static constexpr size_t kDefaultCapacity = 1 << 20;

  // Writes to fd, which stays the caller's, at its current position. Null when the ring or
  // the thread can't be had; the caller then writes for itself.
  static std::unique_ptr<WriteBehind> Start(int fd, size_t capacity = kDefaultCapacity);
  // Writes out what is queued, then ends the thread.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Copies the bytes into the ring, waiting while it is full. Returns 0, or the errno of the
  // first write that failed: from then on nothing more is written or queued.
  int Queue(const void* data, size_t size);
  // Queues size bytes of the file source from offset, to follow what is queued. The thread
  // reads them through a descriptor of its own, so source may be closed after the call; a
  // source that ends before offset + size fails the writing (EIO). Returns as Queue does.
  int QueueCopy(int source, uint64_t offset, size_t size);
  // Waits until everything queued is in the file. Returns 0 or the errno of the first failure.
  int Drain();
  // Waits until the file holds its first end bytes, or everything queued when that is less,
  // without waiting for what is queued later in the file. *length receives how much the file
  // holds once everything queued so far is in. Returns as Drain does.
  int WaitFor(uint64_t end, uint64_t* length);

 private:
  WriteBehind(int fd, size_t capacity, std::unique_ptr<unsigned char[]> ring);
  static void* RunThread(void* self);
  void Run();
  // Written out in one go once this much is waiting (or at once when a drain asks); the ring
  // holds four.
  size_t batch() const { return std::max<size_t>(capacity_ / 4, 1); }
  // Has the file system allocate the file's blocks from end on ahead of the writes, in runs,
  // so that a write need not find room for its pages one by one. Thread only.
  void ReserveAhead(uint64_t end);
  // Copies the next piece of the pending copy into the file. Thread only, without the lock.
  int CopyPiece(uint64_t offset, size_t size, size_t* copied);
  // Ends the pending copy's source: its descriptor is closed. With the lock.
  void EndCopy();
  static constexpr uint64_t kReserveLimit = 16 << 20;
  // The most of a pending copy taken in one go, so that a drain or the end is not held up.
  static constexpr size_t kCopyPiece = 1 << 20;

  const int fd_;
  const size_t capacity_;
  std::unique_ptr<unsigned char[]> ring_;
  std::mutex mutex_;
  std::condition_variable work_;      // the thread waits here for bytes
  std::condition_variable progress_;  // callers wait here for room or for a drain
  uint64_t queued_ = 0;               // bytes ever queued
  uint64_t written_ = 0;              // bytes ever written (or dropped after a failure)
  int drains_ = 0;                    // callers waiting for the ring to empty
  bool stopping_ = false;
  int error_ = 0;
  uint64_t reserved_ = 0;  // bytes of the file allocated ahead (the thread's own)
  // The pending copy: a descriptor of its source (-1: none), which file that is, the next
  // offset in it and the bytes still to copy; copied_ counts every byte ever copied.
  int copySource_ = -1;
  dev_t copyDevice_ = 0;
  ino_t copyInode_ = 0;
  uint64_t copyOffset_ = 0;
  uint64_t copyLeft_ = 0;
  uint64_t copied_ = 0;
  bool copyInKernel_ = true;  // the thread's: false once the kernel refused these two files
  pthread_t thread_{};
  bool running_ = false;  // the thread was started and is to be joined
};
