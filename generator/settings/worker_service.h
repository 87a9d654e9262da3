#pragma once
// A background service that start-up starts and shutdown stops, in order:
// the automation (RPC) server and the file-download listener.

class WorkerService {
public:
    virtual ~WorkerService() = default;
    // Starts the service's thread; false (already traced by the service or
    // not) when it could not be started. The service's state stays
    // consistent either way.
    virtual bool Start() = 0;
    // Asks the thread to end and joins it (bounded by the service's own
    // polling period). Safe to call when not started.
    virtual void Stop() = 0;
};
