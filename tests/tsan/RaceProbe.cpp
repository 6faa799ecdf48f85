// A race of ours, on purpose: the ThreadSanitizer run must report it even
// with the library-thread filter linked in. "thread": between a std::thread
// and the main thread; "qthread": made by our code on a thread Qt started.
#include <QThread>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

int shared = 0;

void Write() { shared = 1; }

// The write happens on the other thread; the main thread reads with no
// synchronisation in between (a sleep is none).
int ReadLater() {
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return shared;
}

}  // namespace

// The process ends with what it read, so the read stays.
int main(int argc, char** argv) {
  const char* kind = argc > 1 ? argv[1] : "";
  if (std::strcmp(kind, "thread") == 0) {
    std::thread writer(Write);
    const int seen = ReadLater();
    writer.join();
    return seen;
  }
  if (std::strcmp(kind, "qthread") == 0) {
    QThread* writer = QThread::create(Write);
    writer->start();
    const int seen = ReadLater();
    writer->wait();
    delete writer;
    return seen;
  }
  return 3;
}
