#pragma once

namespace cli {

// Lambdas joined into one visitor for std::visit, one lambda per alternative.
template <class... Lambdas>
struct overloaded : Lambdas... {
    using Lambdas::operator()...;
};
template <class... Lambdas>
overloaded(Lambdas...) -> overloaded<Lambdas...>;

}  // namespace cli
