#include "app/ai/OnDeviceModel.h"

namespace {

// Linux has no system language model: every caller falls back as for an unavailable model.
class NoOnDeviceModel final : public OnDeviceModel
{
public:
    bool isAvailable() const override { return false; }
    std::unique_ptr<Session> openSession(const QString &) override { return nullptr; }
};

std::shared_ptr<OnDeviceModel> &current()
{
    static std::shared_ptr<OnDeviceModel> model = std::make_shared<NoOnDeviceModel>();
    return model;
}

} // namespace

std::shared_ptr<OnDeviceModel> OnDeviceModel::shared()
{
    return current();
}

void OnDeviceModel::setShared(std::shared_ptr<OnDeviceModel> model)
{
    current() = model ? std::move(model) : std::make_shared<NoOnDeviceModel>();
}
