/*
 * Creates the engine in an empty state, with zero sizes and null pointers, and on destruction
 * frees the n-link weights, which last as long as the object.
 */
#include "ZORVSEHybrid.h"

#include "ZORVSEMemory.h"

ZORVSEHybrid::ZORVSEHybrid()
    : m_imageWidth(0),
      m_imageHeight(0),
      m_boundHeight(0),
      m_boundWidth(0),
      m_boundWidthTrimap(0),
      m_boundHeightTrimap(0),
      m_cropSrcImage(nullptr),
      m_cropLabelImage(nullptr),
      m_cropInitLabel(nullptr),
      m_iterLabels{nullptr, nullptr, nullptr},
      m_lambda(0.0),
      m_beta(0.0),
      m_graph(nullptr),
      m_trimapGraph(nullptr),
      m_nlinkWeights(nullptr) {}

ZORVSEHybrid::~ZORVSEHybrid() {
    // The graph was released by the end of the last segmentation.
    m_graph = nullptr;
    // Still null if no weights were ever allocated for this object.
    if (m_nlinkWeights != nullptr) ZORV_Free_Msg(m_nlinkWeights, "~ZORVSEHybrid", 66);
    m_nlinkWeights = nullptr;
}
