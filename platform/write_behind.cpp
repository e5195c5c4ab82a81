// Writing behind on a thread: a ring of bytes between one caller and the file.
#include "platform/write_behind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

// Writes every byte or returns the errno of the failure.
int WriteAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    ssize_t count = ::write(fd, data, size);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) return EIO;
    data += count;
    size -= size_t(count);
  }
  return 0;
}

}  // namespace

std::unique_ptr<WriteBehind> WriteBehind::Start(int fd, size_t capacity) {
  std::unique_ptr<unsigned char[]> ring(new (std::nothrow) unsigned char[capacity]);
  if (!ring || capacity == 0) return nullptr;
  std::unique_ptr<WriteBehind> behind(new WriteBehind(fd, capacity, std::move(ring)));
  if (pthread_create(&behind->thread_, nullptr, RunThread, behind.get()) != 0) return nullptr;
  behind->running_ = true;
  return behind;
}

WriteBehind::WriteBehind(int fd, size_t capacity, std::unique_ptr<unsigned char[]> ring)
    : fd_(fd), capacity_(capacity), ring_(std::move(ring)) {}

WriteBehind::~WriteBehind() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_one();
  if (running_) pthread_join(thread_, nullptr);
  EndCopy();
}

void WriteBehind::EndCopy() {
  if (copySource_ >= 0) close(copySource_);
  copySource_ = -1;
  copyLeft_ = 0;
}

void* WriteBehind::RunThread(void* self) {
  static_cast<WriteBehind*>(self)->Run();
  return nullptr;
}

int WriteBehind::Queue(const void* data, size_t size) {
  auto* bytes = static_cast<const unsigned char*>(data);
  std::unique_lock<std::mutex> lock(mutex_);
  // Bytes follow a pending copy only once it is done.
  if (copyLeft_ > 0) {
    work_.notify_one();
    progress_.wait(lock, [&] { return error_ != 0 || copyLeft_ == 0; });
  }
  while (size > 0) {
    progress_.wait(lock, [&] { return error_ != 0 || queued_ - written_ < capacity_; });
    if (error_ != 0) return error_;
    const size_t offset = size_t(queued_ % capacity_);
    const size_t piece =
        std::min({size, capacity_ - size_t(queued_ - written_), capacity_ - offset});
    // The thread reads only the queued part of the ring, and only this caller queues: the free
    // part can be filled without the lock.
    lock.unlock();
    std::memcpy(ring_.get() + offset, bytes, piece);
    lock.lock();
    const size_t before = size_t(queued_ - written_);
    queued_ += piece;
    bytes += piece;
    size -= piece;
    // The thread sleeps until a batch is waiting: wake it when this piece completes one.
    if (before < batch() && before + piece >= batch()) work_.notify_one();
  }
  return 0;
}

int WriteBehind::QueueCopy(int source, uint64_t offset, size_t size) {
  struct stat info;
  if (fstat(source, &info) != 0) return errno;
  std::unique_lock<std::mutex> lock(mutex_);
  if (error_ != 0) return error_;
  if (size == 0) return 0;
  // The bytes queued before go first; a copy that does not continue the pending one waits for
  // it. Either way the thread is asked to go on at once.
  const bool continues = copyLeft_ > 0 && info.st_dev == copyDevice_ && info.st_ino == copyInode_ &&
                         offset == copyOffset_ + copyLeft_;
  if (!continues) {
    ++drains_;
    work_.notify_one();
    progress_.wait(lock, [&] { return error_ != 0 || (written_ == queued_ && copyLeft_ == 0); });
    --drains_;
    if (error_ != 0) return error_;
    if (copySource_ < 0 || info.st_dev != copyDevice_ || info.st_ino != copyInode_) {
      EndCopy();
      copySource_ = fcntl(source, F_DUPFD_CLOEXEC, 0);
      if (copySource_ < 0) return errno;
      copyDevice_ = info.st_dev;
      copyInode_ = info.st_ino;
    }
    copyOffset_ = offset;
  }
  copyLeft_ += size;
  work_.notify_one();
  return 0;
}

int WriteBehind::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  ++drains_;
  work_.notify_one();
  progress_.wait(lock, [&] { return written_ == queued_ && copyLeft_ == 0; });
  --drains_;
  return error_;
}

int WriteBehind::WaitFor(uint64_t end, uint64_t* length) {
  std::unique_lock<std::mutex> lock(mutex_);
  *length = queued_ + copied_ + copyLeft_;
  const uint64_t wanted = std::min(end, *length);
  if (error_ == 0 && written_ + copied_ < wanted) {
    // As a drain does, this has the thread write out the ring's bytes without waiting for a
    // whole batch.
    ++drains_;
    work_.notify_one();
    progress_.wait(lock, [&] { return error_ != 0 || written_ + copied_ >= wanted; });
    --drains_;
  }
  return error_;
}

int WriteBehind::CopyPiece(uint64_t offset, size_t size, size_t* copied) {
  *copied = 0;
  off_t from = off_t(offset);
  while (copyInKernel_) {
    ssize_t count = copy_file_range(copySource_, &from, fd_, nullptr, size, 0);
    if (count > 0) {
      *copied = size_t(count);
      return 0;
    }
    if (count == 0) return EIO;  // the source ended before the range
    if (errno == EINTR) continue;
    // Files that the kernel can't copy between (other file systems, other kinds): the ring,
    // empty while a copy is pending, carries the bytes instead.
    if (errno != EXDEV && errno != EINVAL && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
    copyInKernel_ = false;
  }
  for (;;) {
    ssize_t count = pread(copySource_, ring_.get(), std::min(size, capacity_), from);
    if (count > 0) {
      *copied = size_t(count);
      return WriteAll(fd_, ring_.get(), size_t(count));
    }
    if (count == 0) return EIO;
    if (errno != EINTR) return errno;
  }
}

void WriteBehind::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] {
      const size_t waiting = size_t(queued_ - written_);
      return stopping_ || waiting >= batch() || (waiting > 0 && drains_ > 0) || copyLeft_ > 0;
    });
    const size_t waiting = size_t(queued_ - written_);
    if (waiting == 0 && copyLeft_ > 0) {
      // A copy is queued only behind an empty ring, and bytes only behind a finished copy.
      const uint64_t offset = copyOffset_;
      const size_t piece = size_t(std::min<uint64_t>(copyLeft_, kCopyPiece));
      lock.unlock();
      size_t copied = 0;
      const int failure = CopyPiece(offset, piece, &copied);
      if (failure == 0) ReserveAhead(written_ + copied_ + copied);
      lock.lock();
      if (failure != 0) {
        error_ = failure;
        copyLeft_ = 0;
      } else {
        copyOffset_ += copied;
        copyLeft_ -= copied;
        copied_ += copied;
      }
      progress_.notify_all();
      continue;
    }
    if (waiting == 0) {
      if (stopping_) return;
      continue;
    }
    // The queued bytes up to the end of the ring; the rest in the next round. Unless a drain
    // or the end wants everything, only whole batches go, ending on a multiple of the batch
    // in the file: the page cache takes aligned runs in large pages, which are cheaper to
    // fill and to free.
    const size_t offset = size_t(written_ % capacity_);
    size_t piece = std::min(waiting, capacity_ - offset);
    const bool streaming = drains_ == 0 && !stopping_;
    if (streaming) {
      const size_t aligned = size_t((written_ + piece) / batch() * batch() - written_);
      if (aligned > 0) piece = aligned;
    }
    const uint64_t end = copied_ + written_ + piece;
    lock.unlock();
    const int failure = WriteAll(fd_, ring_.get() + offset, piece);
    // Room for what follows is made after the write, so that the first write is not delayed.
    if (failure == 0 && streaming) ReserveAhead(end);
    lock.lock();
    if (failure != 0) {
      // The file is incomplete now: drop what is queued and refuse the rest.
      error_ = failure;
      written_ = queued_;
    } else {
      written_ += piece;
    }
    progress_.notify_all();
  }
}

void WriteBehind::ReserveAhead(uint64_t end) {
  if (end + batch() <= reserved_) return;
  // As much again as the file holds, from one batch up to kReserveLimit: a small job reserves
  // little, a large one seldom. The size stays that of the data. A reservation that fails (a
  // full disk, a file system without it) leaves the writes to find their room themselves.
  const uint64_t from = std::max(reserved_, end);
  const uint64_t run = std::clamp<uint64_t>(from, batch(), kReserveLimit);
  fallocate(fd_, FALLOC_FL_KEEP_SIZE, off_t(from), off_t(run));
  reserved_ = from + run;
}
