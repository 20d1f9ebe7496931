#pragma once

#include <QString>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

// The boundary of every event handler. Qt does not let an exception unwind through a signal emission or
// an event function, so each connected handler and each overridden event function runs inside a guard:
// an error ends the rest of that handler, and its text goes to the one place that shows errors.
namespace HandlerGuard {

// Where errors go: the application installs its message box. Every error is also logged ("zq.ui").
void SetReporter(std::function<void(const QString&)> AReporter);
void Report(const QString& AMessage);

// Runs AHandler and reports whatever it throws.
void Run(const std::function<void()>& AHandler) noexcept;

namespace Detail {

// Calls AHandler with the most leading arguments it takes, as Qt does for a slot with fewer parameters
// than its signal.
template <std::size_t ACount, class THandler, class TArguments>
void CallWithLeading(THandler& AHandler, TArguments&& AArguments)
{
    constexpr bool fits = []<std::size_t... I>(std::index_sequence<I...>)
    {
        return std::is_invocable_v<THandler&, std::tuple_element_t<I, std::decay_t<TArguments>>...>;
    }
    (std::make_index_sequence<ACount>());
    if constexpr (fits) {
        [&]<std::size_t... I>(std::index_sequence<I...>)
        {
            AHandler(std::get<I>(std::move(AArguments))...);
        }
        (std::make_index_sequence<ACount>());
    } else {
        static_assert(ACount > 0, "the handler takes none of the signal's arguments");
        CallWithLeading<ACount - 1>(AHandler, std::move(AArguments));
    }
}

} // namespace Detail

// A slot for connect() that runs AHandler inside the guard, with as many of the signal's arguments as it
// takes.
template <class THandler>
auto Guarded(THandler AHandler)
{
    return [handler = std::move(AHandler)](auto&&... AArguments) mutable {
        Run([&] {
            Detail::CallWithLeading<sizeof...(AArguments)>(
                handler, std::forward_as_tuple(std::forward<decltype(AArguments)>(AArguments)...));
        });
    };
}

// The same for a member function of AObject.
template <class TObject, class TMember>
auto Guarded(TObject* AObject, TMember AMember)
{
    return Guarded([ AObject, AMember ]<class... TArguments>(
        TArguments && ... AArguments) requires std::is_invocable_v<TMember, TObject*, TArguments...> {
        std::invoke(AMember, AObject, std::forward<TArguments>(AArguments)...);
    });
}

} // namespace HandlerGuard
