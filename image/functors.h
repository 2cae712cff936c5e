// Reference-counted functors that bind an object, one of its member functions
// and the arguments to call it with. A functor starts with one reference,
// which belongs to whoever runs it (a call queue or the thread pool).
#pragma once

#include <stdint.h>

#include <type_traits>

#include "keel/jobthread.h"

// Thread-safe reference counting.
class CRefMT
{
public:
    static int Increment(volatile int32_t* count) { return __atomic_add_fetch(count, 1, __ATOMIC_ACQ_REL); }
    static int Decrement(volatile int32_t* count) { return __atomic_sub_fetch(count, 1, __ATOMIC_ACQ_REL); }
};

// Supplies the counting policy and whether the last Release deletes.
template <bool DELETE_ON_LAST_RELEASE, class REFCOUNT_SERVICE>
class CRefCountServiceBase
{
public:
    virtual ~CRefCountServiceBase() {}
    virtual bool CanDeleteOnLastRelease() { return DELETE_ON_LAST_RELEASE; }

protected:
    static int Increment(volatile int32_t* count) { return REFCOUNT_SERVICE::Increment(count); }
    static int Decrement(volatile int32_t* count) { return REFCOUNT_SERVICE::Decrement(count); }
};

template <class BASE, class REFCOUNT_SERVICE>
class CRefCounted1 : public BASE, public REFCOUNT_SERVICE
{
public:
    CRefCounted1() = default;
    CRefCounted1(const CRefCounted1&) = delete;
    CRefCounted1& operator=(const CRefCounted1&) = delete;

    int AddRef() override { return REFCOUNT_SERVICE::Increment(&m_RefCount); }

    int Release() override
    {
        int count = REFCOUNT_SERVICE::Decrement(&m_RefCount);
        if (count == 0 && this->CanDeleteOnLastRelease())
            delete this;
        return count;
    }

    int GetRefCount() const { return __atomic_load_n(&m_RefCount, __ATOMIC_ACQUIRE); }

private:
    volatile int32_t m_RefCount = 1;
};

typedef CRefCounted1<CFunctor, CRefCountServiceBase<true, CRefMT> > CRefCountedFunctor;

namespace functor_detail {

// The bound arguments, stored in call order and passed on as they are.
template <typename... ARGS>
struct BoundArgs_t;

template <>
struct BoundArgs_t<>
{
    template <class OBJECT, class FUNCTION, typename... DONE>
    void Call(OBJECT* object, FUNCTION function, DONE&... done)
    {
        (object->*function)(done...);
    }
};

template <typename HEAD, typename... TAIL>
struct BoundArgs_t<HEAD, TAIL...>
{
    BoundArgs_t(const HEAD& head_, const TAIL&... tail_) : head(head_), tail(tail_...) {}

    template <class OBJECT, class FUNCTION, typename... DONE>
    void Call(OBJECT* object, FUNCTION function, DONE&... done)
    {
        tail.Call(object, function, done..., head);
    }

    HEAD head;
    BoundArgs_t<TAIL...> tail;
};

}  // namespace functor_detail

// How a functor holds the object it calls: this policy neither copies nor
// frees it, so the object must outlive the functor's run.
template <class OBJECT>
class CFuncMemPolicyNone
{
public:
    explicit CFuncMemPolicyNone(OBJECT* object) : m_pObject(object) {}
    OBJECT* Object() const { return m_pObject; }

private:
    OBJECT* m_pObject;
};

// Calls (object->*function)(args...), the object held by CFuncMemPolicyNone.
template <class OBJECT, class FUNCTION, typename... ARGS>
class CMemberFunctor : public CRefCountedFunctor
{
public:
    CMemberFunctor(OBJECT* object, FUNCTION function, const ARGS&... args)
        : m_Function(function), m_Object(object), m_Args(args...)
    {
    }

    void operator()() override { m_Args.Call(m_Object.Object(), m_Function); }

private:
    FUNCTION m_Function;
    CFuncMemPolicyNone<OBJECT> m_Object;
    functor_detail::BoundArgs_t<ARGS...> m_Args;
};

template <class OBJECT, class FUNCTION>
using CMemberFunctor0 = CMemberFunctor<OBJECT, FUNCTION>;
template <class OBJECT, class FUNCTION, typename A1, typename A2, typename A3, typename A4, typename A5, typename A6>
using CMemberFunctor6 = CMemberFunctor<OBJECT, FUNCTION, A1, A2, A3, A4, A5, A6>;
template <class OBJECT, class FUNCTION, typename A1, typename A2, typename A3, typename A4, typename A5, typename A6,
          typename A7>
using CMemberFunctor7 = CMemberFunctor<OBJECT, FUNCTION, A1, A2, A3, A4, A5, A6, A7>;

// A new functor (one reference) calling object->function(args...); the
// arguments are copied, converted to the member's parameter types.
template <class OBJECT, class RESULT, typename... PARAMS, typename... ARGS>
CFunctor* CreateFunctor(OBJECT* object, RESULT (OBJECT::*function)(PARAMS...), const ARGS&... args)
{
    static_assert(sizeof...(PARAMS) == sizeof...(ARGS), "one argument per parameter");
    typedef RESULT (OBJECT::*Function_t)(PARAMS...);
    return new CMemberFunctor<OBJECT, Function_t, typename std::decay<PARAMS>::type...>(object, function, args...);
}
