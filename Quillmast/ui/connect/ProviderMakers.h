#pragma once

#include <any>
#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

class TessalProvider;

// The providers a dialog builds from its form's config, by the config's
// type, so that tests hand the dialogs providers on their own peers. A
// dialog whose config has no maker builds the plain provider.
class ProviderMakers
{
public:
    template <typename Config, typename Make> void set(Make make)
    {
        m_makers[std::type_index(typeid(Config))] = [make](const std::any& config) {
            return std::shared_ptr<TessalProvider>(make(std::any_cast<const Config&>(config)));
        };
    }

    template <typename Provider, typename Config>
    std::shared_ptr<TessalProvider> make(const Config& config) const
    {
        const auto found = m_makers.find(std::type_index(typeid(Config)));
        if (found == m_makers.end())
            return std::make_shared<Provider>(config);
        return found->second(config);
    }

private:
    std::unordered_map<std::type_index, std::function<std::shared_ptr<TessalProvider>(const std::any&)>>
        m_makers;
};
