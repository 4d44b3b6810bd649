#pragma once

// The request loop of the fake pellix and the fake statistics engine: one
// JSON request per line, the reply chosen by the operation's name.

#include <string>

namespace orra::testing {

// Python source: `serve()` answers requests until its input ends; every
// start appends the process id to the file named by $FAKE_SIDECAR_STARTS.
inline const std::string kFakeSidecarLoop = R"PY(
def reply(value):
    sys.stdout.write(json.dumps(value) + '\n'); sys.stdout.flush()

def serve():
    starts = os.environ.get('FAKE_SIDECAR_STARTS')
    if starts:
        with open(starts, 'a') as f: f.write(str(os.getpid()) + '\n')
    for line in sys.stdin:
        request = json.loads(line); i = request['id']; op = request['op']; args = request['args']
        if op == 'ping': reply({'id': i, 'ok': True, 'result': {'pid': os.getpid(), 'id': i}})
        elif op == 'echo': reply({'id': i, 'ok': True, 'result': args})
        elif op == 'python': reply({'id': i, 'ok': True, 'result': {'path': sys.path, 'bytecode': not sys.flags.dont_write_bytecode, 'usersite': sys.flags.no_user_site == 0}})
        elif op == 'environment': reply({'id': i, 'ok': True, 'result': dict(os.environ)})
        elif op == 'noresult': reply({'id': i, 'ok': True})
        elif op == 'fail': reply({'id': i, 'ok': False})
        elif op == 'failtext': reply({'id': i, 'ok': False, 'error': 'speech.transcribe needs path'})
        elif op == 'nook': reply({'id': i, 'result': 1})
        elif op == 'array': sys.stdout.write('[1, 2]\n'); sys.stdout.flush()
        elif op == 'badutf8': sys.stdout.buffer.write(b'\xff\xfe\n'); sys.stdout.flush()
        elif op == 'notjson': sys.stdout.write('nope\n'); sys.stdout.flush()
        elif op == 'die': os._exit(3)
        elif op == 'twolines':
            sys.stdout.write(json.dumps({'id': i, 'ok': True, 'result': 'first'}) + '\n' + json.dumps({'id': i, 'ok': True, 'result': 'second'}) + '\n'); sys.stdout.flush()
        elif op == 'closein':
            os.close(0); reply({'id': i, 'ok': True}); time.sleep(30)
        elif op == 'flood':
            sys.stderr.write('x' * (8 << 20)); sys.stderr.flush(); reply({'id': i, 'ok': True, 'result': 'after flood'})
        elif op == 'big': reply({'id': i, 'ok': True, 'result': 'y' * args['bytes']})
        elif op == 'slow': time.sleep(args['seconds']); reply({'id': i, 'ok': True, 'result': os.getpid()})
        else: reply({'id': i, 'ok': False, 'error': 'unknown op ' + op})
)PY";

} // namespace orra::testing
