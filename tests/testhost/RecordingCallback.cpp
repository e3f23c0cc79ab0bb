/*
 * Stands in for the host: calls that matter to tests go through record() into one mutex-guarded
 * log, while the tempo and host interface queries just return the public fields. Those fields are
 * read without the lock, so set them before other threads call in.
 */
#include "tests/testhost/RecordingCallback.h"

namespace TestHost {

RecordingCallback::RecordingCallback(size_t room)
{
    calls_.reserve(room);
}

void RecordingCallback::record(Kind kind, int index, float value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++total_;
    // The size test keeps push_back from ever reallocating. Later calls still raise total_, so
    // callCount() above calls().size() tells that the log overflowed.
    if (calls_.size() < calls_.capacity())
        calls_.push_back({kind, index, value});
}

std::vector<RecordingCallback::Call> RecordingCallback::calls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

size_t RecordingCallback::callCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return total_;
}

std::vector<RecordingCallback::Call> RecordingCallback::callsOf(Kind kind) const
{
    std::vector<Call> result;
    // Works on the copy from calls(), which takes the lock itself; holding the mutex here as well
    // would deadlock.
    for (const Call& c : calls())
        if (c.kind == kind)
            result.push_back(c);
    return result;
}

void RecordingCallback::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Keeps the reserved room, so recording stays free of allocation afterwards.
    calls_.clear();
    total_ = 0;
}

void RecordingCallback::masterIdle()
{
    record(Kind::MasterIdle, 0, 0.0f);
}

bool RecordingCallback::setNumInputs(int busses)
{
    record(Kind::SetNumInputs, busses, 0.0f);
    return true;
}

bool RecordingCallback::setNumOutputs(int busses)
{
    record(Kind::SetNumOutputs, busses, 0.0f);
    return true;
}

int RecordingCallback::setLatency(int samples)
{
    record(Kind::SetLatency, samples, 0.0f);
    return latencyAnswer;
}

bool RecordingCallback::beginEdit(int hostIndex)
{
    record(Kind::BeginEdit, hostIndex, 0.0f);
    return true;
}

bool RecordingCallback::endEdit(int hostIndex)
{
    record(Kind::EndEdit, hostIndex, 0.0f);
    return true;
}

void RecordingCallback::setParameterAutomated(int hostIndex, float normalized)
{
    record(Kind::Automate, hostIndex, normalized);
}

float RecordingCallback::getTempo()
{
    return tempo;
}

int RecordingCallback::getHostInterface()
{
    return hostInterface;
}

} // namespace TestHost
