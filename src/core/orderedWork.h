// Numbered pieces of work shared with a crew's threads, their results taken in order on the calling
// thread: the pieces may be done in any order and at once, as long as what is done with each result
// keeps to the pieces' order.
#pragma once

#include <cstddef>
#include <functional>

class WorkCrew;

// For every item below count, in ascending order on the calling thread: prepare(item), after which
// work(item) may run on any of the crew's threads (or on the calling thread); once every item is
// prepared, take(item) in ascending order, each once work(item) has returned. take giving false ends
// it there: no later item is taken, and no work is started after. Returns once no thread of the
// crew is in work(), also where prepare or take raises. work must not raise. With no crew, or one
// that has no thread to give, the calling thread does all the work.
void workInOrder(std::size_t count, WorkCrew* crew, const std::function<void(std::size_t)>& prepare,
                 const std::function<void(std::size_t)>& work, const std::function<bool(std::size_t)>& take);
