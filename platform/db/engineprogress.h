#pragma once
// While a TEngineProgress lives, the statements a connection runs show signs of life in the
// open progress (progress.h), so that the windows paint during one long aggregate, and the
// first statement running when the user asks to stop is interrupted (it fails with a
// TDbError). Statements after that run normally, so the work can clean up; it tells a stop
// from a failure by ProgressStopRequested().

class TConnection;
class TEngine;

class TEngineProgress {
public:
    explicit TEngineProgress(const TConnection &connection);
    ~TEngineProgress();
    TEngineProgress(const TEngineProgress &) = delete;
    TEngineProgress &operator=(const TEngineProgress &) = delete;

private:
    static bool handler(void *self);
    TEngine *m_engine;
    bool m_interrupted = false;
};
