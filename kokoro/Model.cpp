/*
 * Runs the whole path from token ids to audio samples and owns the networks it needs. The token
 * encodings first yield a whole number of frames per token; those counts then stretch both the
 * prosody features and the text encoding to the same F frames, from which the curves and finally
 * the waveform are computed. A second entry point starts at the decoder, from stages supplied by
 * the caller. Tensors stay inside: callers pass and receive plain vectors and arrays.
 */
#include "kokoro/Model.h"

#include "kokoro/Albert.h"
#include "kokoro/Decoder.h"
#include "kokoro/Error.h"
#include "kokoro/MemoryCache.h"
#include "kokoro/ProsodyPredictor.h"
#include "kokoro/Safetensors.h"
#include "kokoro/TextEncoder.h"

namespace kokoro {

// Building this requests every weight by name, so loading and weightShapes() share one constructor
// and cannot disagree about the tensors.
struct Model::Parts {
    Parts(Weights& w, const Config& c)
        : bert(w, c),
          bertEncoder(w, "bert_encoder", c.albertHidden, c.hiddenDim),
          predictor(w, c),
          textEncoder(w, c),
          decoder(w, c) {}
    Albert bert;
    Linear bertEncoder;
    ProsodyPredictor predictor;
    TextEncoder textEncoder;
    Decoder decoder;
};

namespace {

Array toArray(const torch::Tensor& t) {
    // The copy below reads the elements linearly, so a transposed or narrowed view must first be
    // laid out in order.
    torch::Tensor c = t.contiguous();
    Array a;
    a.shape = c.sizes().vec();
    a.values.assign(c.data_ptr<float>(), c.data_ptr<float>() + c.numel());
    return a;
}

torch::Tensor fromArray(const Array& a) {
    // from_blob only borrows the array's memory; the clone gives the tensor its own, independent
    // of the array's lifetime.
    return torch::from_blob(const_cast<float*>(a.values.data()), a.shape, torch::kFloat).clone();
}

std::vector<float> values(const torch::Tensor& t) { return toArray(t).values; }

}  // namespace

Model::Model(const Config& config, const std::string& weightsPath) : config_(config) {
    MemoryCache::shared();  // LibTorch's allocator from the first tensor on
    torch::InferenceMode inference;
    SafetensorsFile file(weightsPath);
    FileWeights weights(file);
    parts_ = std::make_unique<Parts>(weights, config_);
}

// Defined here, where Parts is complete, because unique_ptr needs that to delete it.
Model::~Model() = default;

std::vector<std::pair<std::string, std::vector<int64_t>>> Model::weightShapes(const Config& config) {
    torch::InferenceMode inference;
    ShapeRecorder recorder;
    Parts parts(recorder, config);
    return recorder.shapes;
}

const Config& Model::config() const { return config_; }

std::vector<float> Model::synthesize(const std::vector<int64_t>& ids, const std::vector<float>& style, float speed,
                                     Noise noise, Stages* stages, const StopRequested& stop) const {
    // Inference mode is per thread, so each call enters it for the thread it runs on.
    torch::InferenceMode inference;
    const int64_t S = config_.styleDim;
    torch::Tensor tokens = torch::tensor(ids, torch::kLong).unsqueeze(0);
    torch::Tensor s = torch::tensor(style, torch::kFloat).unsqueeze(0);
    // With a styleDim of 128, values 0 to 127 are the acoustic half and 128 to 255 the prosody
    // half.
    torch::Tensor acousticStyle = s.narrow(1, 0, S), prosodyStyle = s.narrow(1, S, S);

    torch::Tensor bert = parts_->bert(tokens);
    torch::Tensor dEn = parts_->bertEncoder(bert).transpose(-1, -2);
    stopIfRequested(stop);
    torch::Tensor d = parts_->predictor.encode(dEn, prosodyStyle);
    torch::Tensor durRaw = parts_->predictor.durations(d, double(speed));
    // At least one frame per token, pads included: raw durations 0.3 and 2.6 become 1 and 3, so F
    // = 4 and the audio has 4 × 600 = 2400 samples.
    torch::Tensor predDur = torch::round(durRaw).clamp_min(1).to(torch::kLong);
    torch::Tensor en = d.transpose(-1, -2).repeat_interleave(predDur, 2);
    stopIfRequested(stop);
    auto [f0, n] = parts_->predictor.curves(en, prosodyStyle);
    stopIfRequested(stop);
    torch::Tensor tEn = parts_->textEncoder(tokens);
    // The same counts as for en, so the text encoding lines up frame by frame with the curves.
    torch::Tensor asr = tEn.repeat_interleave(predDur, 2);
    torch::Tensor harSource;
    torch::Tensor audio = parts_->decoder(asr, f0, n, acousticStyle, noise, stages ? &harSource : nullptr, stop);
    // Filled only once the audio exists: a call that is stopped leaves the caller's stages
    // untouched.
    if (stages) {
        stages->bert = toArray(bert.squeeze(0));
        stages->dEn = toArray(dEn.squeeze(0));
        stages->d = toArray(d.squeeze(0));
        stages->durRaw = toArray(durRaw);
        stages->predDur.assign(predDur.data_ptr<int64_t>(), predDur.data_ptr<int64_t>() + predDur.numel());
        stages->tEn = toArray(tEn.squeeze(0));
        stages->f0 = toArray(f0.squeeze(0));
        stages->n = toArray(n.squeeze(0));
        stages->harSource = toArray(harSource.squeeze(0));
    }
    return values(audio);
}

std::vector<float> Model::decode(const Array& tEn, const std::vector<int64_t>& predDur, const Array& f0, const Array& n,
                                 const std::vector<float>& style, Noise noise, Array* harSource) const {
    torch::InferenceMode inference;
    torch::Tensor s = torch::tensor(style, torch::kFloat).unsqueeze(0).narrow(1, 0, config_.styleDim);
    // The durations are used as given, without rounding or a minimum: one per column of tEn, and
    // f0 and n must hold twice their sum.
    torch::Tensor asr = fromArray(tEn).unsqueeze(0).repeat_interleave(torch::tensor(predDur, torch::kLong), 2);
    torch::Tensor har;
    torch::Tensor audio = parts_->decoder(asr, fromArray(f0).unsqueeze(0), fromArray(n).unsqueeze(0), s, noise,
                                          harSource ? &har : nullptr, {});
    if (harSource) *harSource = toArray(har.squeeze(0));
    return values(audio);
}

}  // namespace kokoro
